# What the Linux build takes from Debian's libraries, made for the Windows build: the same
# libraries built from Debian's source packages with the cross compiler, under the target
# names the rest of the tree links against. The versions are pinned to the ones Debian 12's
# binary packages are built from, so both executables run the same code.

include(debian_source)

# Third-party code is built as its authors ship it, without our warning flags, for size.
function(lorvane_third_party target)
  target_compile_options(${target} PRIVATE -w -Os)
endfunction()

# Brotli: the decoder serves the page; the encoder only makes the tests' fixtures.
lorvane_debian_source(brotli 1.0.9-2 brotli_source)
file(GLOB brotli_common_sources ${brotli_source}/c/common/*.c)
file(GLOB brotli_dec_sources ${brotli_source}/c/dec/*.c)
file(GLOB brotli_enc_sources ${brotli_source}/c/enc/*.c)
add_library(lorvane_brotli STATIC ${brotli_common_sources} ${brotli_dec_sources} ${brotli_enc_sources})
target_include_directories(lorvane_brotli SYSTEM PUBLIC ${brotli_source}/c/include)
lorvane_third_party(lorvane_brotli)
add_library(PkgConfig::BROTLI INTERFACE IMPORTED)
target_link_libraries(PkgConfig::BROTLI INTERFACE lorvane_brotli)

# ICU's regular expressions for the URL scope, so that its \w is the very set the Linux build
# uses (ICU 72, Unicode 15). Windows' own icu.dll is older on many machines and absent under
# Wine. Only the files the regex engine links are built; character properties are compiled
# into them, so ICU's data library is the empty stub.
lorvane_debian_source(icu 72.1-3+deb12u1 icu_source)
set(icu ${icu_source}/source)
set(icu_common_files
  appendable bmpset brkeng brkiter bytesinkutil bytestream bytestrie characterproperties chariter
  charstr cmemory cstring dictbe dictionarydata edits emojiprops errorcode filteredbrk
  loadednormalizer2impl localebuilder locavailable locbased locdispnames locid loclikely locmap
  locresdata locutil lstmbe normalizer2 normalizer2impl parsepos patternprops propname putil rbbi
  rbbi_cache rbbidata rbbinode rbbirb rbbiscan rbbisetb rbbistbl rbbitblb resbund resource
  ruleiter schriter serv servlk servlkf servls servnotf servrbf servslkf stringpiece
  stringtriebuilder uarrsort ubidi_props ucase uchar ucharstrie ucharstriebuilder
  ucharstrieiterator uchriter ucln_cmn ucmndata ucol_swp ucptrie udata udatamem udataswp uenum
  uhash uhash_us uinvchar uloc uloc_keytype uloc_tag umapfile umath umutablecptrie umutex unames
  unifilt unifunct uniset uniset_closure uniset_props unisetspan unistr unistr_case
  unistr_case_locale unistr_titlecase_brkiter uobject uprops uresbund uresdata uscript_props
  usetiter ustack ustr_titlecase_brkiter ustrcase ustrcase_locale ustrenum ustrfmt ustring
  ustrtrns utext utf_impl util utrace utrie2 utrie_swap utypes uvector uvectr32 uvectr64
  wintz)
set(icu_i18n_files regexcmp regeximp regexst regextxt rematch repattrn ucln_in)
list(TRANSFORM icu_common_files PREPEND ${icu}/common/)
list(TRANSFORM icu_common_files APPEND .cpp)
list(TRANSFORM icu_i18n_files PREPEND ${icu}/i18n/)
list(TRANSFORM icu_i18n_files APPEND .cpp)

add_library(lorvane_icuuc STATIC ${icu_common_files} ${icu}/stubdata/stubdata.cpp)
target_include_directories(lorvane_icuuc SYSTEM PUBLIC ${icu}/common)
target_compile_definitions(lorvane_icuuc PUBLIC U_STATIC_IMPLEMENTATION PRIVATE U_COMMON_IMPLEMENTATION)
add_library(lorvane_icui18n STATIC ${icu_i18n_files})
target_include_directories(lorvane_icui18n SYSTEM PUBLIC ${icu}/i18n)
target_compile_definitions(lorvane_icui18n PRIVATE U_I18N_IMPLEMENTATION)
target_link_libraries(lorvane_icui18n PUBLIC lorvane_icuuc)
foreach(target lorvane_icuuc lorvane_icui18n)
  lorvane_third_party(${target})
  set_target_properties(${target} PROPERTIES CXX_STANDARD 17)
endforeach()
add_library(PkgConfig::ICU INTERFACE IMPORTED)
target_link_libraries(PkgConfig::ICU INTERFACE lorvane_icui18n)

# nlohmann JSON is header-only: Debian's headers, seen through a folder that holds nothing
# else, so no other host header reaches the cross compiler.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/host-headers)
file(CREATE_LINK /usr/include/nlohmann ${CMAKE_BINARY_DIR}/host-headers/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/host-headers)
