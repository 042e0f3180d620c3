# The facts that the program and the page's build share are written once, in project.json:
# the product's name and description, the version, the development server's port, the page directory (relative to the host's
# build folder, so the page lands in <build>/dist) and the icon service the page fetches logos
# from. Included before project(), which takes the version; every build of ours (the program,
# the Windows program, the fuzz harnesses) reads them here.
set(lorvane_project_file ${CMAKE_CURRENT_LIST_DIR}/../project.json)
file(READ ${lorvane_project_file} lorvane_project_json)
string(JSON LORVANE_PRODUCT_NAME GET "${lorvane_project_json}" productName)
string(JSON LORVANE_DESCRIPTION GET "${lorvane_project_json}" description)
string(JSON lorvane_version GET "${lorvane_project_json}" version)
string(JSON LORVANE_DEVELOPMENT_PORT GET "${lorvane_project_json}" developmentPort)
string(JSON LORVANE_PAGE_DIRECTORY GET "${lorvane_project_json}" pageDirectory)
string(JSON LORVANE_ICON_SERVICE GET "${lorvane_project_json}" iconService)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${lorvane_project_file})

# The facts for C++: lorvane/project_facts.hpp in the build folder, behind the interface
# target lorvane_project_facts.
function(lorvane_add_project_facts)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/project_facts.hpp.in
                 ${PROJECT_BINARY_DIR}/generated/lorvane/project_facts.hpp @ONLY)
  add_library(lorvane_project_facts INTERFACE)
  target_include_directories(lorvane_project_facts INTERFACE ${PROJECT_BINARY_DIR}/generated)
endfunction()
