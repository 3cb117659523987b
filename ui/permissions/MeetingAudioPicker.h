#pragma once

#include "ui/models/ChoiceListModel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace lumivale {

namespace audio {
class MeetingAudioSystem;
}

// The choice of the meeting's audio before any session exists: the sound
// outputs by description, the default first; the user picks one or
// dismisses the picker. What was picked is only named here; the live
// session listens to it.
class MeetingAudioPicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(QAbstractItemModel *outputs READ outputs CONSTANT)
public:
    // Without a system given, the platform's own is used.
    explicit MeetingAudioPicker(QObject *parent = nullptr);
    MeetingAudioPicker(std::shared_ptr<audio::MeetingAudioSystem> system, QObject *parent = nullptr);
    ~MeetingAudioPicker() override;

    bool shown() const { return m_shown; }
    QAbstractItemModel *outputs() { return &m_outputs; }

    // Lists the outputs and shows the picker; or reports at once that
    // there is nothing to pick from.
    Q_INVOKABLE void open();
    Q_INVOKABLE void choose(const QString &outputId);
    // The output in that row of the list (the keyboard's current one).
    Q_INVOKABLE void chooseAt(int row);
    Q_INVOKABLE void cancel();

signals:
    void shownChanged();
    void chosen(const QString &outputId, const QString &description);
    void dismissed();
    // The sound server could not be asked.
    void unavailable(const QString &reason);
    // The sound server has no output to listen to.
    void noOutputs();

private:
    void setShown(bool shown);
    audio::MeetingAudioSystem &system();

    std::shared_ptr<audio::MeetingAudioSystem> m_system;
    ChoiceListModel m_outputs;
    bool m_shown = false;
};

} // namespace lumivale
