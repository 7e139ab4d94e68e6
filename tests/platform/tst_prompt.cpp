/*
 * These tests check that ScriptedPrompts, once installed by PromptGuard, answers confirm and
 * message calls from its answers queue in order. When that queue is empty, the prompt's default
 * button answers. Every shown prompt is recorded, and input prompts take their text from the
 * inputs queue.
 */
#include "platform/ui/prompt.h"

#include <QtTest/QTest>

class TestPrompt : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scriptedAnswersInOrderThenDefault()
    {
        ui::ScriptedPrompts s;
        ui::PromptGuard guard(&s);
        s.answers = {ui::No, ui::Yes};
        QVERIFY(!ui::confirm(nullptr, "Подтверждение", "first?"));
        QVERIFY(ui::confirm(nullptr, "Подтверждение", "second?"));
        // queue empty: the prompt's default button answers
        QCOMPARE(ui::message(nullptr, "c", "third", ui::Icon::Warning, ui::Ok | ui::Cancel, ui::Cancel), int(ui::Cancel));
        // All three prompts are recorded, including the one answered by default.
        QCOMPARE(s.shown.size(), 3);
        QCOMPARE(s.shown[1].text, QString("second?"));
        QCOMPARE(s.shown[2].icon, ui::Icon::Warning);
    }
    void inputPromptsReturnScriptedText()
    {
        ui::ScriptedPrompts s;
        ui::PromptGuard guard(&s);
        s.inputs = {"typed"};
        ui::Prompt p;
        p.kind = "input";
        p.value = "initial";
        ui::prompts().show(nullptr, p);
        QCOMPARE(p.value, QString("typed"));
    }
};

QTEST_MAIN(TestPrompt)
#include "tst_prompt.moc"
