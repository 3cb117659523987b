#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QKeyEvent;

namespace lumivale {

// The live HUD's keyboard table, heard on the whole window while the HUD is
// open, even while a text field has the keys: "Cmd" is Control or the
// Command key, letters match in either case, and a matched key does nothing
// else. Put it into the HUD's root item; disabled, it lets every key through.
class HudShortcuts : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    enum class Action {
        None,
        ToggleAnswer,
        Screenshot,
        ToggleAsk,
        ClearTranscript,
        ClearAnswer,
        PreviousQuestion,
        NextQuestion,
    };
    Q_ENUM(Action)

    explicit HudShortcuts(QQuickItem *parent = nullptr);
    ~HudShortcuts() override;

    static Action actionFor(int key, Qt::KeyboardModifiers modifiers);

signals:
    void activated(lumivale::HudShortcuts::Action action);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    QPointer<QQuickWindow> m_window;
};

} // namespace lumivale
