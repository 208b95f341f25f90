#!/usr/bin/env bash
# The manual's links: every relative link and picture of the given Markdown
# files (or of every .md file under the given folders) must name a file or
# folder that is there, and a link with "#anchor" a heading of its page (the
# anchor as a Markdown renderer makes it: lower case, blanks to hyphens,
# punctuation dropped). Links to other sites (http:, https:, mailto:) are not
# followed. Each broken link is named with file and line, and the check fails.
#
# Usage: enlaces.sh FILE_OR_FOLDER...
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: enlaces.sh FILE_OR_FOLDER..." >&2
  exit 2
fi

paginas=()
for alvo in "$@"; do
  if [ -d "$alvo" ]; then
    while IFS= read -r f; do paginas+=("$f"); done < <(find "$alvo" -name '*.md' -type f | sort)
  elif [ -f "$alvo" ]; then
    paginas+=("$alvo")
  else
    echo "links: error: $alvo is not there" >&2
    exit 2
  fi
done

# The anchors of a page, one a line.
ancoras() {
  awk '
    /^```/ { cerca = !cerca; next }
    cerca || !/^#+[ \t]/ { next }
    {
      t = $0
      sub(/^#+[ \t]+/, "", t)
      t = tolower(t)
      gsub(/[^a-z0-9 _\200-\377-]/, "", t)
      gsub(/ /, "-", t)
      if (t in visto) { visto[t]++; print t "-" visto[t] } else { visto[t] = 0; print t }
    }
  ' "$1"
}

falhas=0
for pagina in "${paginas[@]}"; do
  pasta=$(dirname "$pagina")
  # Every link target of the page outside code, as "LINE TARGET".
  while read -r linha alvo; do
    case "$alvo" in
      http:* | https:* | mailto:*) continue ;;
    esac
    caminho=${alvo%%#*}
    ancora=""
    [ "$caminho" != "$alvo" ] && ancora=${alvo#*#}
    if [ -z "$caminho" ]; then
      destino=$pagina
    else
      destino="$pasta/$caminho"
    fi
    if [ ! -e "$destino" ]; then
      echo "$pagina:$linha: link to $alvo: $destino is not there"
      falhas=$((falhas + 1))
      continue
    fi
    if [ -n "$ancora" ] && ! ancoras "$destino" | grep -qxF -- "$ancora"; then
      echo "$pagina:$linha: link to $alvo: $destino has no heading #$ancora"
      falhas=$((falhas + 1))
    fi
  done < <(awk '
    /^[ \t]*```/ { cerca = !cerca; next }
    cerca { next }
    {
      t = $0
      gsub(/`[^`]*`/, "", t)  # code spans hold no links
      while (match(t, /\]\([^) \t]+/)) {
        print NR, substr(t, RSTART + 2, RLENGTH - 2)
        t = substr(t, RSTART + RLENGTH)
      }
    }
  ' "$pagina")
done

if [ "$falhas" -ne 0 ]; then
  echo "links: $falhas broken link(s)" >&2
  exit 1
fi
echo "links: every link of ${#paginas[@]} page(s) resolves"
