/*
 * Turns one command's JSON arguments into typed C++ values, or into an error naming the command
 * and the key. Each public decoder fetches its value through the duplicate check, directly or by
 * way of the required-key check, and tests the JSON type before converting. The argument object is
 * held by reference, so it has to outlive the reader.
 */
#include "shell/ArgumentReader.h"

#include <QJsonArray>

#include <cmath>

namespace lumivale {

namespace {

constexpr double sizeTypeLimit = 0x1p64; // first value past std::size_t on 64-bit targets
static_assert(sizeof(std::size_t) == 8, "index decoding assumes a 64-bit size type");

// A missing key reads as undefined, which is not a number, so absent and wrongly typed members are
// turned down alike. Other keys in the object are ignored.
std::optional<ClickableRect> rectFromObject(const QJsonObject &object)
{
    const QJsonValue x = object.value(QStringLiteral("x"));
    const QJsonValue y = object.value(QStringLiteral("y"));
    const QJsonValue width = object.value(QStringLiteral("width"));
    const QJsonValue height = object.value(QStringLiteral("height"));
    if (!x.isDouble() || !y.isDouble() || !width.isDouble() || !height.isDouble())
        return std::nullopt;
    return ClickableRect { x.toDouble(), y.toDouble(), width.toDouble(), height.toDouble() };
}

// Numbers count by position: [10, 20, 300, 40] starts at x 10, y 20 and is 300 wide and 40 high.
std::optional<ClickableRect> rectFromArray(const QJsonArray &array)
{
    if (array.size() != 4)
        return std::nullopt;
    for (const QJsonValue &item : array) {
        if (!item.isDouble())
            return std::nullopt;
    }
    return ClickableRect { array.at(0).toDouble(), array.at(1).toDouble(), array.at(2).toDouble(),
        array.at(3).toDouble() };
}

} // namespace

ArgumentReader::ArgumentReader(QString command, const ArgumentObject &arguments)
    : m_command(std::move(command))
    , m_arguments(arguments)
{
}

template <typename T> Result<T> ArgumentReader::refuse(const QString &key, const QString &reason) const
{
    // All three texts go in with one arg call, so a "%1" inside a key or command name stays
    // literal.
    return Result<T>::failure(
        QStringLiteral("invalid args `%1` for command `%2`: %3").arg(key, m_command, reason));
}

Result<QJsonValue> ArgumentReader::given(const QString &key) const
{
    // Comes before the lookup because the object has kept just one of the repeated values. For
    // {"rects": [{"x": 1, "x": 2}]}, asking for rects reports x as the duplicate.
    if (m_arguments.duplicatedKeys.contains(key))
        return refuse<QJsonValue>(
            key, QStringLiteral("duplicate key `%1`").arg(m_arguments.duplicatedKeys.value(key)));
    return m_arguments.values.value(key);
}

Result<QJsonValue> ArgumentReader::required(const QString &key) const
{
    const Result<QJsonValue> value = given(key);
    // Only an absent key counts as missing. A JSON null passes here and fails the caller's type
    // check, so null for a boolean answers "expected a boolean".
    if (value && value->isUndefined())
        return refuse<QJsonValue>(key, QStringLiteral("missing required key"));
    return value;
}

template <typename T, typename Convert>
Result<T> ArgumentReader::requiredAs(
    const QString &key, bool (QJsonValue::*matches)() const, Convert convert, const QString &expected) const
{
    const Result<QJsonValue> value = required(key);
    if (!value)
        return Result<T>::failure(value.error());
    // QJsonValue's converters fall back to a default on the wrong type, so without this test the
    // string "true" would decode as false.
    if (!((*value).*matches)())
        return refuse<T>(key, expected);
    return convert(*value);
}

Result<bool> ArgumentReader::boolean(const QString &key) const
{
    return requiredAs<bool>(
        key, &QJsonValue::isBool, [](const QJsonValue &v) { return v.toBool(); },
        QStringLiteral("expected a boolean"));
}

Result<double> ArgumentReader::number(const QString &key) const
{
    return requiredAs<double>(
        key, &QJsonValue::isDouble, [](const QJsonValue &v) { return v.toDouble(); },
        QStringLiteral("expected a number"));
}

Result<std::size_t> ArgumentReader::index(const QString &key) const
{
    const Result<QJsonValue> value = required(key);
    if (!value)
        return Result<std::size_t>::failure(value.error());
    // JSON numbers arrive as doubles; a whole one below 2^64 is an index.
    // Whole values that fit qint64 are read back exactly rather than through the double.
    const double number = value->toDouble();
    if (!value->isDouble() || !std::isfinite(number) || number < 0 || std::trunc(number) != number
        || number >= sizeTypeLimit)
        return refuse<std::size_t>(key, QStringLiteral("expected a non-negative integer"));
    const qint64 exact = value->toInteger(-1);
    // 9007199254740993 comes back exactly from toInteger, while its double is one less. From 2^63
    // up toInteger falls back to -1 and the double is used.
    return exact >= 0 ? static_cast<std::size_t>(exact) : static_cast<std::size_t>(number);
}

Result<QString> ArgumentReader::string(const QString &key) const
{
    return requiredAs<QString>(
        key, &QJsonValue::isString, [](const QJsonValue &v) { return v.toString(); },
        QStringLiteral("expected a string"));
}

Result<std::optional<QString>> ArgumentReader::optionalString(const QString &key) const
{
    using Answer = Result<std::optional<QString>>;
    const Result<QJsonValue> value = given(key);
    if (!value)
        return Answer::failure(value.error());
    // Null and a left-out key both mean no string, while an empty string is kept as a value.
    if (value->isUndefined() || value->isNull())
        return Answer(std::nullopt);
    if (!value->isString())
        return refuse<std::optional<QString>>(key, QStringLiteral("expected a string or null"));
    return Answer(value->toString());
}

Result<QList<ClickableRect>> ArgumentReader::rectList(const QString &key) const
{
    const Result<QJsonValue> value = required(key);
    if (!value)
        return Result<QList<ClickableRect>>::failure(value.error());
    if (!value->isArray())
        return refuse<QList<ClickableRect>>(key, QStringLiteral("expected an array of rectangles"));
    QList<ClickableRect> rects;
    const QJsonArray items = value->toArray();
    // One bad item refuses the whole list, and the error counts items from 0. An empty array gives
    // an empty list.
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonValue item = items.at(i);
        const std::optional<ClickableRect> rect = item.isObject() ? rectFromObject(item.toObject())
            : item.isArray()                                      ? rectFromArray(item.toArray())
                                                                  : std::nullopt;
        if (!rect)
            return refuse<QList<ClickableRect>>(key,
                QStringLiteral("item %1 is not a rectangle ({x, y, width, height} numbers or "
                               "an array of four numbers)")
                    .arg(i));
        rects.append(*rect);
    }
    return rects;
}

} // namespace lumivale
