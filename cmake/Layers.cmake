# The tree reads top to bottom: a folder may include and link the folders
# listed for it, never one above it or beside it. This table is the only
# statement of that rule; the link check, the include check and the README's
# Layout section all follow it. tests/, bench/ and fuzz/ use what they
# exercise and are not checked.
set(LUMIVALE_LAYERS core formatting protocol speech overlay services shell client ui app server)
set(LUMIVALE_LAYERS_MAY_USE_core "")
set(LUMIVALE_LAYERS_MAY_USE_formatting "")
set(LUMIVALE_LAYERS_MAY_USE_protocol core)
set(LUMIVALE_LAYERS_MAY_USE_speech core)
set(LUMIVALE_LAYERS_MAY_USE_overlay core)
set(LUMIVALE_LAYERS_MAY_USE_services core)
set(LUMIVALE_LAYERS_MAY_USE_shell core overlay services)
set(LUMIVALE_LAYERS_MAY_USE_client core protocol speech)
set(LUMIVALE_LAYERS_MAY_USE_ui core protocol speech formatting client)
set(LUMIVALE_LAYERS_MAY_USE_app core protocol speech formatting overlay services shell client ui)
set(LUMIVALE_LAYERS_MAY_USE_server core protocol speech formatting)
