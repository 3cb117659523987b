#include "core/OpenableAddress.h"

#include <QRegularExpression>

namespace lumivale {

bool isOpenableAddress(const QString &address)
{
    static const QRegularExpression allowed(
        QStringLiteral(R"(^(?:mailto:|tel:|https?://)[\p{L}\p{Nd}_].+\z)"));
    return allowed.match(address).hasMatch();
}

} // namespace lumivale
