# cmake -DOUTPUT=file.cpp -DSCRIPTS=a.js;b.js -P GenerateEmbeddedScripts.cmake
set(key 0x5b 0xc3 0x17 0x8e 0x2a 0xf0 0x64 0x39 0xd2 0x0b 0x9f 0x71)
list(LENGTH key keyLength)
set(body "// Generated from core/scripts/*.js at build time; do not edit.\n")
string(APPEND body "#include \"core/EmbeddedScripts.h\"\n\n#include <array>\n#include <cstdint>\n\n")
string(APPEND body "namespace {\n\nstruct Scrambled {\n    std::string_view name;\n    const std::uint8_t* bytes;\n    std::size_t size;\n};\n\n")
string(APPEND body "constexpr std::array<std::uint8_t, ${keyLength}> kKey{")
string(REPLACE ";" ", " keyText "${key}")
string(APPEND body "${keyText}};\n\n")
set(table "")
set(index 0)
foreach(script ${SCRIPTS})
    get_filename_component(name ${script} NAME_WE)
    file(READ ${script} hex HEX)
    string(LENGTH "${hex}" hexLength)
    math(EXPR size "${hexLength} / 2")
    set(bytes "")
    set(position 0)
    set(offset 0)
    while(offset LESS hexLength)
        string(SUBSTRING "${hex}" ${offset} 2 pair)
        math(EXPR keyIndex "${position} % ${keyLength}")
        list(GET key ${keyIndex} keyByte)
        math(EXPR scrambled "0x${pair} ^ ${keyByte}" OUTPUT_FORMAT HEXADECIMAL)
        string(APPEND bytes "${scrambled},")
        math(EXPR position "${position} + 1")
        math(EXPR offset "${offset} + 2")
        math(EXPR wrap "${position} % 16")
        if(wrap EQUAL 0)
            string(APPEND bytes "\n")
        endif()
    endwhile()
    string(APPEND body "const std::uint8_t kScript${index}[${size} + 1] = {\n${bytes}0};\n\n")
    string(APPEND table "    {\"${name}\", kScript${index}, ${size}},\n")
    math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "const Scrambled kScripts[] = {\n${table}};\n\n} // namespace\n\n")
string(APPEND body [=[
std::string EmbeddedScripts::source(std::string_view name) {
    for (const Scrambled& script : kScripts) {
        if (script.name != name) {
            continue;
        }
        std::string text(script.size, '\0');
        for (std::size_t i = 0; i < script.size; ++i) {
            text[i] = static_cast<char>(script.bytes[i] ^ kKey[i % kKey.size()]);
        }
        return text;
    }
    return {};
}
]=])
file(WRITE ${OUTPUT}.tmp "${body}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
