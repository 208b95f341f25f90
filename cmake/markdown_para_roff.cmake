# Turns a manual page written in a small subset of Markdown (docs/man/*.md,
# readable as they are in the repository) into a roff man page, at build
# time and with nothing but CMake:
#
#   cmake -DENTRADA=docs/man/pdvterm.1.md -DSAIDA=pdvterm.1 -DVERSAO=1.0.0
#         -P cmake/markdown_para_roff.cmake
#
# The subset, one construct a line:
#   # NAME(1) -- summary         the title (first line): .TH and the NAME section
#   ## HEADING                   a section (.SH); ### HEADING a subsection (.SS)
#   - `--opt ARG`, `-o`: text    a term and its description (.TP); lines
#                                indented by two blanks go on with it
#   - text                       a bullet item (.IP), continued the same way
#   ```  ...  ```                a block shown as it is (.nf, indented)
#   blank line                   a new paragraph
# and within a line: `code` (bold, its hyphens minus signs), **bold**,
# *italic*, and [text](target) (the text; a target NAME.1.md gives NAME(1)).

cmake_minimum_required(VERSION 3.25)

if(NOT ENTRADA OR NOT SAIDA)
  message(FATAL_ERROR "markdown_para_roff: give -DENTRADA=page.md -DSAIDA=page.1")
endif()
file(READ "${ENTRADA}" _texto)

# CMake lists split at ';', keep '[' ']' together and take a '\' for an
# escape of what follows it (a '\' ending a line would join it to the next,
# with a ';' between): those four characters travel as control characters
# until the output is written (and a '*' in a code span, so that it is not
# read as emphasis). A '\' comes out as roff's "\e".
string(ASCII 1 _pv)
string(ASCII 2 _ca)
string(ASCII 3 _cf)
string(ASCII 4 _asterisco)
string(ASCII 5 _barra)
string(REPLACE "\\" "${_barra}" _texto "${_texto}")
string(REPLACE ";" "${_pv}" _texto "${_texto}")
string(REPLACE "[" "${_ca}" _texto "${_texto}")
string(REPLACE "]" "${_cf}" _texto "${_texto}")
string(REPLACE "\n" ";" _linhas "${_texto}")

# The roff for the inline marks of one line of text.
function(pdv_em_linha texto saida)
  # Backslashes first, then a leading dot or quote that roff would read as
  # a request.
  string(REPLACE "${_barra}" "\\e" texto "${texto}")
  # Links: the text alone, or NAME(1) for another manual page.
  string(REGEX REPLACE "${_ca}([^${_cf}]*)${_cf}\\(([a-z]+)\\.1\\.md\\)" "**\\2**(1)" texto
                       "${texto}")
  string(REGEX REPLACE "${_ca}([^${_cf}]*)${_cf}\\([^)]*\\)" "\\1" texto "${texto}")
  # Code spans, one at a time: bold, with '-' as a minus sign inside.
  set(feito "")
  while(texto MATCHES "^([^`]*)`([^`]*)`(.*)$")
    set(antes "${CMAKE_MATCH_1}")
    set(codigo "${CMAKE_MATCH_2}")
    set(texto "${CMAKE_MATCH_3}")
    string(REPLACE "-" "\\-" codigo "${codigo}")
    string(REPLACE "*" "${_asterisco}" codigo "${codigo}")
    string(APPEND feito "${antes}\\fB${codigo}\\fR")
  endwhile()
  string(APPEND feito "${texto}")
  string(REGEX REPLACE "\\*\\*([^*]+)\\*\\*" "\\\\fB\\1\\\\fR" feito "${feito}")
  string(REGEX REPLACE "\\*([^*]+)\\*" "\\\\fI\\1\\\\fR" feito "${feito}")
  # A '*' kept inside a code span.
  string(REPLACE "${_asterisco}" "*" feito "${feito}")
  if(feito MATCHES "^[.']")
    set(feito "\\&${feito}")
  endif()
  set(${saida} "${feito}" PARENT_SCOPE)
endfunction()

set(_roff "")
set(_no_bloco FALSE)
set(_primeira TRUE)
# After a heading or an item's term a paragraph needs no .PP of its own.
set(_paragrafo_aberto FALSE)
foreach(_linha IN LISTS _linhas)
  string(REGEX REPLACE "\r$" "" _linha "${_linha}")
  if(_primeira)
    set(_primeira FALSE)
    if(NOT _linha MATCHES "^# ([a-z]+)\\(([0-9])\\) -- (.+)$")
      message(FATAL_ERROR "${ENTRADA}: the first line must be '# name(1) -- summary'")
    endif()
    string(TOUPPER "${CMAKE_MATCH_1}" _titulo)
    set(_nome "${CMAKE_MATCH_1}")
    set(_secao "${CMAKE_MATCH_2}")
    pdv_em_linha("${CMAKE_MATCH_3}" _resumo)
    string(APPEND _roff ".TH ${_titulo} ${_secao} \"\" \"pdvhost ${VERSAO}\" \"pdvhost manual\"\n")
    # No hyphenation: options and paths are not to be broken at a hyphen.
    string(APPEND _roff ".nh\n.SH NAME\n${_nome} \\- ${_resumo}\n")
    continue()
  endif()

  if(_linha MATCHES "^```")
    if(_no_bloco)
      string(APPEND _roff ".fi\n.RE\n")
      set(_no_bloco FALSE)
    else()
      string(APPEND _roff ".PP\n.RS 4\n.nf\n")
      set(_no_bloco TRUE)
    endif()
    set(_paragrafo_aberto FALSE)
  elseif(_no_bloco)
    string(REPLACE "${_barra}" "\\e" _linha "${_linha}")
    string(REPLACE "-" "\\-" _linha "${_linha}")
    if(_linha MATCHES "^[.']")
      set(_linha "\\&${_linha}")
    endif()
    string(APPEND _roff "${_linha}\n")
  elseif(_linha MATCHES "^## (.+)$")
    string(TOUPPER "${CMAKE_MATCH_1}" _secao_nome)
    string(APPEND _roff ".SH \"${_secao_nome}\"\n")
    set(_paragrafo_aberto TRUE)
  elseif(_linha MATCHES "^### (.+)$")
    string(APPEND _roff ".SS \"${CMAKE_MATCH_1}\"\n")
    set(_paragrafo_aberto TRUE)
  elseif(_linha MATCHES "^- (`[^:]*`[^:]*): (.*)$")
    pdv_em_linha("${CMAKE_MATCH_1}" _termo)
    pdv_em_linha("${CMAKE_MATCH_2}" _corpo)
    string(APPEND _roff ".TP\n${_termo}\n${_corpo}\n")
    set(_paragrafo_aberto TRUE)
  elseif(_linha MATCHES "^- (.*)$")
    pdv_em_linha("${CMAKE_MATCH_1}" _corpo)
    string(APPEND _roff ".IP \\(bu 2\n${_corpo}\n")
    set(_paragrafo_aberto TRUE)
  elseif(_linha MATCHES "^[ \t]*$")
    set(_paragrafo_aberto FALSE)
  else()
    string(REGEX REPLACE "^[ \t]+" "" _linha "${_linha}")
    pdv_em_linha("${_linha}" _corpo)
    if(NOT _paragrafo_aberto)
      string(APPEND _roff ".PP\n")
      set(_paragrafo_aberto TRUE)
    endif()
    string(APPEND _roff "${_corpo}\n")
  endif()
endforeach()
if(_no_bloco)
  message(FATAL_ERROR "${ENTRADA}: a ``` block is not closed")
endif()

string(REPLACE "${_barra}" "\\e" _roff "${_roff}")
string(REPLACE "${_pv}" ";" _roff "${_roff}")
string(REPLACE "${_ca}" "[" _roff "${_roff}")
string(REPLACE "${_cf}" "]" _roff "${_roff}")
file(WRITE "${SAIDA}" "${_roff}")
