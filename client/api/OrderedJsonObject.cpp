/*
 * Builds JSON text by appending instead of keeping values. Each add() turns its value into JSON
 * text and passes it to addRaw(), which extends m_members; toJson() puts the braces around it.
 */
#include "client/api/OrderedJsonObject.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace lumivale {

namespace {

// QJsonDocument only writes arrays and objects; a one-element array gives
// the exact text of any single value.
QByteArray valueText(const QJsonValue &value)
{
    // The text "x" is written as ["x"], and cutting the first and last byte leaves "x" with its
    // quotes and escapes.
    const QByteArray array = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

OrderedJsonObject &OrderedJsonObject::add(const QString &key, const QJsonValue &value)
{
    return addRaw(key, valueText(value));
}

OrderedJsonObject &OrderedJsonObject::add(const QString &key, const OrderedJsonObject &object)
{
    return addRaw(key, object.toJson());
}

OrderedJsonObject &OrderedJsonObject::add(const QString &key, const QList<OrderedJsonObject> &objects)
{
    QByteArray array = "[";
    for (qsizetype i = 0; i < objects.size(); ++i)
        array += (i ? "," : "") + objects[i].toJson();
    return addRaw(key, array + ']');
}

OrderedJsonObject &OrderedJsonObject::addRaw(const QString &key, const QByteArray &jsonText)
{
    if (!m_members.isEmpty())
        m_members += ',';
    // The key goes through valueText() too, to be quoted and escaped. A key added twice is written
    // twice.
    m_members += valueText(key) + ':' + jsonText;
    return *this;
}

QByteArray OrderedJsonObject::toJson() const
{
    return '{' + m_members + '}';
}

} // namespace lumivale
