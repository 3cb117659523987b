#pragma once

#include "client/bridge/WindowManager.h"
#include "ui/models/ChoiceListModel.h"
#include "ui/position/MonitorListModel.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace lumivale {

// "Screen & Position": the displays, the place on a display, auto-follow,
// and the short message each action leaves. Every message clears itself
// after its own delay; the timers are never cancelled, so an older one may
// clear a newer message early, as the panel has always done.
class ScreenPositionState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(lumivale::WindowManager *windowManager MEMBER m_windowManager NOTIFY servicesChanged)
    Q_PROPERTY(QAbstractItemModel *monitors READ monitors CONSTANT)
    Q_PROPERTY(bool canCycle READ canCycle NOTIFY monitorsChanged)
    Q_PROPERTY(QAbstractItemModel *positions READ positions CONSTANT)
    Q_PROPERTY(QString position READ position NOTIFY positionChanged)
    Q_PROPERTY(bool autoFollow READ autoFollow NOTIFY autoFollowChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    // One line on what following the pointer can do on this desktop; empty where it always works.
    Q_PROPERTY(QString pointerNote READ pointerNote CONSTANT)
public:
    explicit ScreenPositionState(QObject *parent = nullptr);

    QAbstractItemModel *monitors() { return &m_monitors; }
    bool canCycle() const { return m_monitors.rowCount() >= 2; }
    QAbstractItemModel *positions() { return &m_positions; }
    QString position() const { return m_position; }
    bool autoFollow() const { return m_autoFollow; }
    QString message() const { return m_message; }
    static QString pointerNote();

    // Each time the panel is shown.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void setAutoFollow(bool enabled);
    Q_INVOKABLE void bringToCursor();
    Q_INVOKABLE void cycle();
    Q_INVOKABLE void moveToMonitor(int index);
    Q_INVOKABLE void choosePosition(const QString &positionId);

signals:
    void servicesChanged();
    void monitorsChanged();
    void positionChanged();
    void autoFollowChanged();
    void messageChanged();

private:
    void reloadMonitors();
    void showMessage(const QString &text, int clearAfterMs);
    void setMessage(const QString &text);

    WindowManager *m_windowManager = nullptr;
    MonitorListModel m_monitors;
    ChoiceListModel m_positions;
    QString m_position = QStringLiteral("center");
    bool m_autoFollow = true;
    QString m_message;
};

} // namespace lumivale
