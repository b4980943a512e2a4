# Every dependency comes from Debian packages; scripts/setup.sh installs them.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(Bullet REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
include(GoogleTest)

# Bullet's config exports variables, not targets.
add_library(hr_bullet INTERFACE)
target_include_directories(hr_bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
target_link_libraries(hr_bullet INTERFACE ${BULLET_LIBRARIES})

# Header-only library.
add_library(hr_stb INTERFACE)
target_include_directories(hr_stb SYSTEM INTERFACE /usr/include/stb)

# Debian's cpp-httplib is a compiled library built with TLS, zlib and brotli: take its flags from pkg-config.
pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(hr_httplib INTERFACE)
target_link_libraries(hr_httplib INTERFACE PkgConfig::CPP_HTTPLIB Threads::Threads)

# Desktop backend: SDL2 window, input and audio; OpenGL 3.3 through Mesa's libGL.
find_package(SDL2 REQUIRED)
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED)
add_library(hr_sdl2 INTERFACE)
if(TARGET SDL2::SDL2)
  target_link_libraries(hr_sdl2 INTERFACE SDL2::SDL2)
else()
  target_include_directories(hr_sdl2 SYSTEM INTERFACE ${SDL2_INCLUDE_DIRS})
  target_link_libraries(hr_sdl2 INTERFACE ${SDL2_LIBRARIES})
endif()
