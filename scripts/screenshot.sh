#!/usr/bin/env bash
# Takes a picture of the host's window and checks its geometry on a real X
# server: runs the already built pdvhost under a virtual X server (xvfb-run),
# captures the window into docs/window.png and ends the program it started.
# Builds nothing. Then, each on a server of its own:
#   - under a window manager (openbox) the outer size, frame and title bar
#     included, is the designed 682 x 447;
#   - at the scale factors 1, 1.25, 1.5 and 2 the window is the designed size
#     in device pixels and the frames of "IP's Conectados" and the log are
#     whole, bottom line included.
#
#   bash scripts/screenshot.sh [path/to/pdvhost]
#
# Needs xvfb, xauth, x11-utils (xwininfo, xprop), imagemagick (import,
# convert) and openbox: bash scripts/setup-deps.sh --with-x installs them.
set -euo pipefail
cd "$(dirname "$0")/.."

programa=${1:-}
if [ -z "$programa" ]; then
  for p in build/default/console/pdvhost build-qt/console/pdvhost build/run/console/pdvhost; do
    if [ -x "$p" ]; then programa=$p; break; fi
  done
fi
if [ -z "$programa" ] || [ ! -x "$programa" ]; then
  echo "screenshot: no built pdvhost found; build first or give its path" >&2
  exit 1
fi
for ferramenta in xvfb-run xwininfo xprop import identify convert openbox; do
  command -v "$ferramenta" >/dev/null || { echo "screenshot: $ferramenta is missing" >&2; exit 1; }
done

mkdir -p docs
trabalho=$(mktemp -d)
trap 'rm -rf "$trabalho"' EXIT
export PROGRAMA=$programa TRABALHO=$trabalho

# One run of the program on a fresh virtual X server: $1 "openbox" or "nu"
# (no window manager), $2 the scale factor. Captures the client area into
# $TRABALHO/janela-$1-$2.png and writes "client WxH+X+Y" and "frame WxH+X+Y"
# (the outer rectangle: client plus _NET_FRAME_EXTENTS) into
# $TRABALHO/geometria-$1-$2.
uma_janela() {
  xvfb-run -a -s "-screen 0 1600x1200x24" bash -c '
    set -euo pipefail
    gerente=$1 escala=$2
    pids=()
    trap "kill \${pids[*]} 2>/dev/null || true" EXIT
    if [ "$gerente" = openbox ]; then
      openbox >/dev/null 2>&1 &
      pids+=($!)
      # Wait (at most 10 s) for the window manager to own the screen.
      for _ in $(seq 100); do
        case $(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null || true) in
          *"window id"*) break ;;
        esac
        sleep 0.1
      done
    fi
    QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$escala "$PROGRAMA" &
    pids+=($!)

    # Wait (at most 10 s) for the window to be mapped.
    janela=
    for _ in $(seq 100); do
      janela=$(xwininfo -root -tree 2>/dev/null | awk "/Varnello/ && !achou {print \$1; achou = 1}" || true)
      [ -n "$janela" ] && break
      sleep 0.1
    done
    [ -n "$janela" ] || { echo "screenshot: the window did not appear" >&2; exit 1; }

    # The size settles once the frame is known: wait until two readings a
    # tenth of a second apart agree (at most 10 s).
    anterior=
    for _ in $(seq 100); do
      sleep 0.1
      atual=$(xwininfo -id "$janela" | awk "/Absolute upper-left X/ {x=\$NF} /Absolute upper-left Y/ {y=\$NF}
        /^ *Width/ {w=\$NF} /^ *Height/ {h=\$NF} END {print w \"x\" h \"+\" x \"+\" y}")
      margens=$(xprop -id "$janela" _NET_FRAME_EXTENTS 2>/dev/null | sed -n "s/.* = //p" | tr -d " ")
      [ -n "$anterior" ] && [ "$atual $margens" = "$anterior" ] && break
      anterior="$atual $margens"
    done
    IFS=, read -r esq dir topo base <<<"${margens:-0,0,0,0}"
    IFS="x+" read -r w h x y <<<"$atual"
    {
      echo "client ${w}x${h}+${x}+${y}"
      echo "frame $((w + esq + dir))x$((h + topo + base))+$((x - esq))+$((y - topo))"
    } >"$TRABALHO/geometria-$gerente-$escala"

    # Capture until the picture holds the painted window (more than a few
    # colours), at most 10 s.
    saida="$TRABALHO/janela-$gerente-$escala.png"
    for _ in $(seq 100); do
      import -window "$janela" "$saida"
      [ "$(identify -format "%k" "$saida")" -gt 8 ] && break
      sleep 0.1
    done
  ' uma_janela "$1" "$2"
}

falhas=0
falha() { echo "screenshot: FAIL: $*" >&2; falhas=$((falhas + 1)); }

# The picture for the README: no window manager, scale 1.
uma_janela nu 1
cp "$trabalho/janela-nu-1.png" docs/window.png
echo "screenshot: wrote docs/window.png ($(identify -format "%wx%h" docs/window.png))"

# Under a window manager the frame and title bar are part of the 682 x 447.
uma_janela openbox 1
read -r _ cliente <"$trabalho/geometria-openbox-1"
moldura=$(sed -n "s/^frame //p" "$trabalho/geometria-openbox-1")
echo "screenshot: openbox: client $cliente, outer $moldura"
[ "${moldura%%+*}" = 682x447 ] || falha "outer size under openbox is ${moldura%%+*}, not 682x447"
[ "${cliente%%+*}" != "${moldura%%+*}" ] || falha "openbox added no frame: the check proves nothing"

# At each scale factor: the window's size in device pixels, and the bottom
# line of each framed box (logical rows 88 to 347) drawn across its width.
for escala in 1 1.25 1.5 2; do
  [ "$escala" = 1 ] || uma_janela nu "$escala"
  imagem="$trabalho/janela-nu-$escala.png"
  tamanho=$(identify -format "%wx%h" "$imagem")
  esperado=$(awk -v s="$escala" 'BEGIN { printf "%dx%d", int(682 * s + 0.5), int(447 * s + 0.5) }')
  [ "$tamanho" = "$esperado" ] || falha "scale $escala: window $tamanho, not $esperado"
  for caixa in "VConectados 8 337" "Text1 344 673"; do
    read -r nome esq dir <<<"$caixa"
    # The darkest of the two device rows where the rounding can put the line,
    # each averaged over the middle of the box.
    escuro=$(awk -v s="$escala" -v e="$esq" -v d="$dir" 'BEGIN {
        x0 = int((e + 4) * s); x1 = int((d - 4) * s); y = int(348 * s) - 2
        printf "%dx2+%d+%d", x1 - x0, x0, y }' |
      { read -r recorte
        convert "$imagem" -crop "$recorte" +repage -colorspace gray -scale "1x2!" \
          -format "%[fx:int(255*min(p{0,0},p{0,1}))]" info:; })
    [ "$escuro" -lt 240 ] || falha "scale $escala: the bottom line of $nome is not drawn (grey $escuro)"
  done
  echo "screenshot: scale $escala: window $tamanho"
done

[ "$falhas" -eq 0 ] || { echo "screenshot: $falhas check(s) failed" >&2; exit 1; }
echo "screenshot: all checks passed"
