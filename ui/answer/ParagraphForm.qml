import Lumivale.Answer

// A paragraph of the answer.
AnswerLine {
    property AnswerBlockView block

    text: block.richText
    size: block.bodySize
    lineHeight: 1.65
}
