# Bytes as they arrive on an HTTP connection, up to and through the head.
lumivale_add_fuzzer(fuzz_request_head
  SOURCES ${PROJECT_SOURCE_DIR}/server/http/RequestHead.cpp
  LIBRARIES Qt6::Core)
