/*
 * Provides the process-wide sound output. By default it is a platform player held as a
 * function-local static: the Windows PlaySound API playing from memory, or an aplay child process
 * fed through its standard input elsewhere. Once setSoundOutput has installed a replacement,
 * soundOutput() returns that instead. Each play() calls stop() first, so a new sound replaces the
 * one playing.
 */
#include "platform/ui/sound.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#ifdef Q_OS_WIN
#include <mmsystem.h>
#include <windows.h>
#endif

namespace ui {

bool looksLikeWav(const QByteArray &bytes)
{
    // Checks the RIFF tag at offset 0 and the WAVE form type at offset 8, leaving the chunk size
    // in bytes 4–7 unchecked; anything shorter than 12 bytes is refused.
    return bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE";
}

namespace {

#ifdef Q_OS_WIN
// The system's own player, from memory and asynchronously; the bytes must
// live while the sound plays, so the output keeps them.
class SystemSound : public SoundOutput
{
public:
    bool available() const override { return waveOutGetNumDevs() > 0; }
    QString unavailableText() const override { return NoAudioOutputText; }
    bool play(const QByteArray &wav, QString *error) override
    {
        stop();
        if (!available()) {
            if (error)
                *error = NoAudioOutputText;
            return false;
        }
        m_bytes = wav;
        // SND_MEMORY makes the pointer the sound data itself, SND_ASYNC returns at once, and
        // SND_NODEFAULT keeps the default system sound from playing when the data cannot be
        // played. m_bytes is passed rather than wav because the caller's array may go away while
        // the sound plays.
        if (!PlaySoundA(m_bytes.constData(), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT)) {
            if (error)
                *error = QStringLiteral("PlaySound");
            return false;
        }
        return true;
    }
    // A null sound stops whatever this process is playing through PlaySound.
    void stop() override { PlaySoundA(nullptr, nullptr, 0); }

private:
    QByteArray m_bytes;
};
#else
// ALSA's player fed through its standard input: the sound never touches
// the disk. Without a sound card or without the player there is no output.
class SystemSound : public SoundOutput
{
public:
    ~SystemSound() override { stop(); }
    bool available() const override { return unavailableText().isEmpty(); }
    QString unavailableText() const override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("aplay")).isEmpty())
            return NoAudioOutputText;
        // Playback PCM device nodes in /dev/snd end in "p"; QDir::System is needed because device
        // nodes are not regular files.
        if (QDir(QStringLiteral("/dev/snd")).entryList(QStringList{QStringLiteral("pcm*p")}, QDir::System).isEmpty())
            return NoAudioOutputText;
        return {};
    }
    bool play(const QByteArray &wav, QString *error) override
    {
        stop();
        const QString why = unavailableText();
        if (!why.isEmpty()) {
            if (error)
                *error = why;
            return false;
        }
        m_process = new QProcess;
        // A player that ends on its own deletes itself, and the QPointer then reads null, so
        // stop() does not touch a deleted process.
        QObject::connect(m_process, &QProcess::finished, m_process, &QObject::deleteLater);
        // "-" makes aplay read the WAV from its standard input.
        m_process->start(QStringLiteral("aplay"), {QStringLiteral("-q"), QStringLiteral("-")});
        if (!m_process->waitForStarted(3000)) {
            if (error)
                *error = m_process->errorString();
            delete m_process;
            return false;
        }
        m_process->write(wav);
        // Closing the write channel ends aplay's input, so it exits once the sound is done.
        m_process->closeWriteChannel();
        return true;
    }
    void stop() override
    {
        if (m_process) {
            m_process->kill();
            m_process->waitForFinished(1000);
            delete m_process;
        }
    }

private:
    QPointer<QProcess> m_process;
};
#endif

SoundOutput *g_output = nullptr;

} // namespace

SoundOutput &soundOutput()
{
    if (g_output)
        return *g_output;
    // Created on first use, only when no replacement is installed.
    static SystemSound system;
    return system;
}

void setSoundOutput(SoundOutput *output)
{
    g_output = output;
}

} // namespace ui
