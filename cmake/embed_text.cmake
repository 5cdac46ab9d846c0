# Writes a C++ source holding a text file's bytes as one constant string, so that a script the
# program gives its pages is kept and edited as a file of its own:
#
#     cmake -DINPUT=<file> -DOUTPUT=<source.cpp> -DNAME=<constant> -P embed_text.cmake
#
# The constant is `const char* const zarvo::shell::<NAME>`, declared in shell/page_scripts.hpp.
file(READ "${INPUT}" bytes HEX)
get_filename_component(source_name "${INPUT}" NAME)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," chars "${bytes}")
file(WRITE "${OUTPUT}"
     "// Made from ${source_name} at build time: edit that file instead.\n"
     "#include \"shell/page_scripts.hpp\"\n\n"
     "namespace zarvo::shell {\n"
     "namespace {\n"
     "const unsigned char ${NAME}_bytes[] = {${chars}0x00};\n"
     "}  // namespace\n"
     "const char* const ${NAME} = reinterpret_cast<const char*>(${NAME}_bytes);\n"
     "}  // namespace zarvo::shell\n")
