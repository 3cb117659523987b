#pragma once

#include "formatting/AnswerBlockModel.h"

#include <QtQml/qqml.h>

// The formatter's block model as QML knows it; the formatter itself stays free of QML.
namespace lumivale {

struct AnswerBlockModelForeign {
    Q_GADGET
    QML_FOREIGN(lumivale::formatting::AnswerBlockModel)
    QML_NAMED_ELEMENT(AnswerBlockModel)
    QML_UNCREATABLE("Owned by the answer panel's state")
};

} // namespace lumivale
