# The QR scrambling key is a build setting shared with the phone app (60 printable ASCII
# characters).
set(TAVIK_QR_CODE_KEY "WNLW7QK2-DESKTOP/HANDOFF:R5T8Z!M3X9+P4V6B*C1N0A@F2G7H.J3K5L8" CACHE STRING
    "Scrambling key of the QR payloads (60 printable ASCII characters)")
# (On the layer, so that the file stays in its unity batch.)
target_compile_definitions(tavik_screens PRIVATE TAVIK_QR_CODE_KEY="${TAVIK_QR_CODE_KEY}")
