# cmake -DINPUT=FILE -DOUTPUT=FILE.cpp -DNAME=symbol -P EmbedBytes.cmake
# Writes a C++ source that holds the bytes of INPUT as vemto::NAME and their
# count as vemto::NAMESize.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
  "// Generated from ${INPUT} at build time.\n"
  "#include <cstddef>\n"
  "namespace vemto {\n"
  "extern const unsigned char ${NAME}[] = {\n    ${bytes}0};\n"
  "extern const size_t ${NAME}Size = ${size};\n"
  "}  // namespace vemto\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
