# Random answers, whole and cut into random pieces, must format alike.
lumivale_add_fuzzer(fuzz_answer_formatter LIBRARIES lumivale-formatting)
