# A connection's byte stream, cut into pieces anywhere, through the request
# reader: heads, bodies by length or in chunks, pipelined requests.
lumivale_add_fuzzer(fuzz_http_connection
  SOURCES ${PROJECT_SOURCE_DIR}/server/http/RequestReader.cpp ${PROJECT_SOURCE_DIR}/server/http/RequestHead.cpp
  LIBRARIES Qt6::Core)
