#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace lumivale {

// A JSON object written with its members in the order they were added.
// QJsonObject sorts its keys, but the portal's request bodies are fixed
// field by field in a given order.
class OrderedJsonObject {
public:
    OrderedJsonObject &add(const QString &key, const QJsonValue &value);
    OrderedJsonObject &add(const QString &key, const OrderedJsonObject &object);
    OrderedJsonObject &add(const QString &key, const QList<OrderedJsonObject> &objects);
    QByteArray toJson() const;

private:
    OrderedJsonObject &addRaw(const QString &key, const QByteArray &jsonText);
    QByteArray m_members;
};

} // namespace lumivale
