# Realtime text messages both ways and binary audio frames: what parses must
# survive being written and read again unchanged.
lumivale_add_fuzzer(fuzz_client_message LIBRARIES lumivale_protocol)
lumivale_add_fuzzer(fuzz_server_message LIBRARIES lumivale_protocol)
