#pragma once
// Playing a short sound held in memory (a WAV file's bytes), asynchronously.
// The process-wide output can be replaced (tests install a recording one).
// On a machine without audio output available() is false and
// unavailableText() says why; play() then fails with that text.

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace ui {

class SoundOutput
{
public:
    virtual ~SoundOutput() = default;
    virtual bool available() const = 0;
    virtual QString unavailableText() const = 0;
    // Starts playing the sound and returns at once; false (and *error) when
    // it cannot be played. A sound already playing is stopped first.
    virtual bool play(const QByteArray &wav, QString *error) = 0;
    virtual void stop() = 0;
};

SoundOutput &soundOutput();
void setSoundOutput(SoundOutput *output); // nullptr restores the system output

// True when the bytes start like a RIFF/WAVE file.
bool looksLikeWav(const QByteArray &bytes);

inline const QString NoAudioOutputText = QStringLiteral("Нет устройства вывода звука");

} // namespace ui
