# A command's JSON argument text, decoded by every kind of argument reader.
lumivale_add_fuzzer(fuzz_command_arguments
  SOURCES ${PROJECT_SOURCE_DIR}/shell/ArgumentObject.cpp ${PROJECT_SOURCE_DIR}/shell/ArgumentReader.cpp
  LIBRARIES lumivale_core)
