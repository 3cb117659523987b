/*
 * Turns the audio system's outputs into a list to pick from and reports the result by signal.
 * open() either signals why there is nothing to show, or fills the list and then shows it.
 * choose(), chooseAt() and cancel() take effect only while the picker is shown.
 */
#include "ui/permissions/MeetingAudioPicker.h"

#include "client/audio/MeetingAudio.h"
#include "client/audio/PlatformAudio.h"

namespace lumivale {

MeetingAudioPicker::MeetingAudioPicker(QObject *parent)
    : MeetingAudioPicker(nullptr, parent)
{
}

MeetingAudioPicker::MeetingAudioPicker(std::shared_ptr<audio::MeetingAudioSystem> system, QObject *parent)
    : QObject(parent)
    , m_system(std::move(system))
{
}

MeetingAudioPicker::~MeetingAudioPicker() = default;

audio::MeetingAudioSystem &MeetingAudioPicker::system()
{
    // The platform's system is fetched at the first use, not in the constructor, and kept for
    // later openings.
    if (!m_system)
        m_system = audio::platformAudioBackends().meetingAudio;
    return *m_system;
}

void MeetingAudioPicker::open()
{
    const Result<QList<audio::AudioOutput>> outputs = audio::outputsDefaultFirst(system());
    if (!outputs)
        return emit unavailable(outputs.error());
    if (outputs->isEmpty())
        return emit noOutputs();
    QList<ChoiceListModel::Choice> choices;
    for (const audio::AudioOutput &output : *outputs)
        choices.append({ output.id, output.description });
    m_outputs.setChoices(choices);
    setShown(true);
}

void MeetingAudioPicker::choose(const QString &outputId)
{
    if (!m_shown)
        return;
    // Hidden before the signal, so a handler that calls choose() or cancel() again finds nothing
    // shown.
    setShown(false);
    emit chosen(outputId, m_outputs.labelOf(outputId));
}

void MeetingAudioPicker::chooseAt(int row)
{
    if (row >= 0 && row < m_outputs.choices().size())
        choose(m_outputs.choices().at(row).id);
}

void MeetingAudioPicker::cancel()
{
    if (!m_shown)
        return;
    setShown(false);
    emit dismissed();
}

void MeetingAudioPicker::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit shownChanged();
}

} // namespace lumivale
