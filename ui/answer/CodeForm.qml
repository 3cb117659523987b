import Lumivale.Answer

// A code block of the answer.
CodeBlockView {
    property AnswerBlockView block

    language: block.language
    code: block.code
    codeSize: block.codeSize
}
