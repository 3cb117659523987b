# Any text handed over as a "lumivale:" link, and its log line.
lumivale_add_fuzzer(fuzz_deep_link
  SOURCES ${PROJECT_SOURCE_DIR}/ui/app/DeepLinkPayload.cpp
  LIBRARIES lumivale_core)
