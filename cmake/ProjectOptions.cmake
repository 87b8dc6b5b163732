# Compiler settings shared by the program and its tests.

# Warnings are errors in everything the project writes itself.
function(krv_enable_strict_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /WX /permissive-)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion -Wshadow -Werror)
  endif()
endfunction()

# The MinGW runtime goes into the executable, so that it runs with nothing else installed.
function(krv_link_runtime_statically target)
  if(MINGW)
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
  elseif(MSVC)
    set_property(TARGET ${target} PROPERTY MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
  endif()
endfunction()

set(KRV_SYSTEM_LIBRARIES opengl32 glu32 gdi32 user32 kernel32)

# A 32-bit program then has the whole 4 GiB of address space on 64-bit Windows instead of 2 GiB,
# which a big mesh can need.
function(krv_make_large_address_aware target)
  if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
    return() # 64-bit programs are large-address-aware already
  endif()
  if(MINGW)
    target_link_options(${target} PRIVATE -Wl,--large-address-aware)
  elseif(MSVC)
    target_link_options(${target} PRIVATE /LARGEADDRESSAWARE)
  endif()
endfunction()
