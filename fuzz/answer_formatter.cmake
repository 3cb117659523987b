# Random answers, whole and cut into random pieces, must format alike.
target_compile_options(lumivale-formatting PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
add_executable(fuzz_answer_formatter ${CMAKE_CURRENT_LIST_DIR}/fuzz_answer_formatter.cpp)
target_link_libraries(fuzz_answer_formatter PRIVATE lumivale-formatting)
target_compile_options(fuzz_answer_formatter PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_options(fuzz_answer_formatter PRIVATE -fsanitize=fuzzer,address,undefined)
