# Clock engine and analog hands: time text, digit stamping and hand geometry
# are portable; exports, tick, timer and pens are DLL glue.
horalux_portable_sources(clock_text.cpp clock_digits.cpp hand_geometry.cpp clock_status.cpp)
horalux_dll_sources(clock_engine.cpp clock_hands.cpp)
horalux_exports(clock.def)
horalux_dll_link(winmm)
