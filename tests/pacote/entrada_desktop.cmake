# The desktop entry names the program as its window's title bar and the task
# bar show it: Name and Name[pt_BR] are "Varnello - VT100", the title's text
# before its version (the title itself is pinned by the window's tests), and
# Exec and Icon are the installed program and its icon.
#
#   cmake -DENTRADA=console/pdvhost.desktop -P entrada_desktop.cmake

cmake_minimum_required(VERSION 3.25)

file(STRINGS "${ENTRADA}" linhas)
set(falhas "")
foreach(par IN ITEMS "Name=Varnello - VT100" "Name[pt_BR]=Varnello - VT100" "Exec=pdvhost"
                     "Icon=pdvhost")
  list(FIND linhas "${par}" onde)
  if(onde EQUAL -1)
    string(APPEND falhas "\n  no line \"${par}\"")
  endif()
endforeach()
if(falhas)
  message(FATAL_ERROR "${ENTRADA}:${falhas}")
endif()
