#!/usr/bin/env bash
# Runs the README's test command the way a newcomer would: in a brand-new
# Debian root of the given release (debootstrap, minbase; 12 "bookworm" by
# default, 13 "trixie", or any codename debootstrap knows), on a fresh clone of
# this repository's committed HEAD, with a clean environment. A missing install step, or a test
# that depends on what this machine happens to have, fails here.
#
# Needs root (debootstrap and chroot; through sudo when not root). The
# package archive is the one this machine's own apt sources name; the root's
# sources are this machine's with the release's codename put in. Everything
# it mounts lives in a private mount namespace, so the kernel takes the mounts
# away when the run ends, however it ends; the trap unmounts them first.
#
#   bash scripts/fresh-root-test.sh [--pacote] [RELEASE [ROOT_DIR]]
#       --pacote: also build the Debian package in the root and install and
#       start it on a second brand-new root (ROOT_DIR-pacote); then upgrade
#       it to a package of the next revision, which must keep an edited
#       /etc/pdvhost/produto.txt, and remove it, which must leave that file
#       RELEASE: 12, 13, or a codename (default 12)
#       ROOT_DIR: default build/fresh-root-CODENAME
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
pacote=0
if [ "${1:-}" = "--pacote" ]; then
  pacote=1
  shift
fi
versao=${1:-12}
case "$versao" in
  12) versao=bookworm ;;
  13) versao=trixie ;;
  14) versao=forky ;;
esac
case "$versao" in
  *[!a-z]* | "")
    echo "fresh-root: unknown release '$versao' (give 12, 13 or a codename)" >&2
    exit 2
    ;;
esac
raiz=${2:-$repo/build/fresh-root-$versao}
opcoes=()
[ "$pacote" = 1 ] && opcoes=(--pacote)

if [ "$(id -u)" -ne 0 ]; then
  exec sudo -- bash "$repo/scripts/fresh-root-test.sh" "${opcoes[@]}" "$versao" "$raiz"
fi

# Re-run inside a private mount namespace: no mount made below can outlive
# the run or show on the host.
if [ -z "${PDV_FRESH_ROOT_NS:-}" ]; then
  PDV_FRESH_ROOT_NS=1 exec unshare --mount --propagation private -- \
    bash "$repo/scripts/fresh-root-test.sh" "${opcoes[@]}" "$versao" "$raiz"
fi

# The archive this machine installs from: the first Debian (non-security)
# source in its apt configuration, deb822 or one-line format.
arquivo=""
for f in /etc/apt/sources.list.d/*.sources; do
  [ -e "$f" ] || continue
  arquivo=$(awk '/^URIs:/ { for (i = 2; i <= NF; i++) if ($i !~ /security/) { print $i; exit } }' "$f")
  [ -n "$arquivo" ] && break
done
if [ -z "$arquivo" ]; then
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    arquivo=$(awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' "$f")
    [ -n "$arquivo" ] && break
  done
fi
if [ -z "$arquivo" ]; then
  echo "fresh-root: no Debian archive found in this machine's apt sources" >&2
  exit 1
fi

proprio=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
raizes=("$raiz")
[ "$pacote" = 1 ] && raizes+=("$raiz-pacote")

desmonta() {
  # Deepest first; -l so that a busy mount cannot keep the run from ending.
  local r
  for r in "${raizes[@]}"; do
    [ -d "$r" ] || continue
    # grep finds nothing when nothing is mounted there, which is no failure.
    findmnt -rn -o TARGET | { grep -F "$r/" || true; } | sort -r | while read -r m; do
      umount -l "$m" 2>/dev/null || true
    done
  done
}
trap desmonta EXIT

# The same apt sources as this machine (security updates included), with its
# own release's codename (bookworm, bookworm-updates, bookworm-security)
# turned into the root's.
troca() {
  if [ -n "$proprio" ] && [ "$proprio" != "$versao" ]; then
    sed -E "/^(Suites:|deb)/ s/\\<$proprio(-[a-z]+)?\\>/$versao\\1/g" "$1"
  else
    cat "$1"
  fi
}

# A brand-new root in $1: debootstrap, this machine's apt sources for the
# release, a name server to reach them, and the kernel's file systems.
nova_raiz() {
  local r=$1
  # A root from an earlier run that was cut short may still be there: nothing
  # is mounted in it (the namespace ended), so it can go; --one-file-system
  # keeps rm on this file system whatever happens.
  rm -rf --one-file-system "$r"
  mkdir -p "$r"
  echo "== fresh root: debootstrap $versao (minbase) into $r"
  debootstrap --variant=minbase "$versao" "$r" "$arquivo" > "$r.debootstrap.log" 2>&1 || {
    tail -40 "$r.debootstrap.log"
    exit 1
  }
  rm -f "$r/etc/apt/sources.list" "$r"/etc/apt/sources.list.d/*
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] && troca "$f" > "$r/etc/apt/sources.list.d/$(basename "$f")"
  done
  [ -e /etc/apt/sources.list ] && troca /etc/apt/sources.list > "$r/etc/apt/sources.list"
  cp -L /etc/resolv.conf "$r/etc/resolv.conf"
  mount -t proc proc "$r/proc"
  mount -t sysfs sysfs "$r/sys"
  mount --rbind /dev "$r/dev"
  mount -t tmpfs tmpfs "$r/tmp"
}

desmonta
command -v debootstrap >/dev/null || {
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap
}
nova_raiz "$raiz"

echo "== fresh root: clone of HEAD"
git clone -q --no-local "$repo" "$raiz/root/pdvhost"

# A command in the root with a clean environment, from the clone.
na_raiz() {
  env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    TERM=dumb LANG=C.UTF-8 \
    chroot "$1" bash -c "cd /root/pdvhost && $2"
}

echo "== fresh root: the README's test command"
na_raiz "$raiz" 'bash scripts/test.sh'

# The README's start command builds the host and starts its window: here on a
# headless Wayland compositor, where the window must still be running 15 s
# after it started (the build does not count in those 15 s).
echo "== fresh root: the README's start command"
na_raiz "$raiz" 'bash tests/integration/com_weston.sh bash scripts/comando_inicio.sh'
# With --pacote: the package of docs/install.md, built in this root, installed with apt
# on a second brand-new root and started there; then a package of a higher
# revision from the same tree (PDV_PACOTE_REVISAO=2) over it, which must keep
# the shop's edited product list, and `apt remove`, which must leave it.
if [ "$pacote" = 1 ]; then
  echo "== fresh root: the Debian package"
  na_raiz "$raiz" 'cmake --build build/run && (cd build/run && cpack -G DEB) &&
    cmake -S . -B build/run -DPDV_PACOTE_REVISAO=2 && cmake --build build/run &&
    (cd build/run && cpack -G DEB)'
  nova_raiz "$raiz-pacote"
  mkdir -p "$raiz-pacote/root/pdvhost"
  cp "$raiz"/root/pdvhost/build/run/pdvhost_*-1_*.deb "$raiz"/root/pdvhost/build/run/pdvhost_*-2_*.deb \
    "$raiz-pacote/root/pdvhost/"
  cat > "$raiz-pacote/root/pdvhost/confere-pacote.sh" <<'CONFERE'
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
falha() {
  echo "fresh-root: package: $*" >&2
  exit 1
}
versao() { dpkg-query -W -f='${Version}' pdvhost; }
# The installed program must start and still run after 5 s.
inicia() {
  local rc=0
  QT_QPA_PLATFORM=offscreen timeout 5 pdvhost || rc=$?
  [ "$rc" -eq 124 ] || falha "the installed pdvhost ended with $rc before it was stopped"
}
primeiro=$(ls pdvhost_*-1_*.deb)
segundo=$(ls pdvhost_*-2_*.deb)

# An install of the earlier layout left the shop's list as a plain file
# beside the program; the package keeps a copy of it.
mkdir -p /usr/lib/pdvhost
printf '00001 DA INSTALACAO ANTIGA     1,00 0\r\n' > /usr/lib/pdvhost/produto.txt
apt-get update -q
apt-get install -y -q "./$primeiro"
echo "== package: $(versao) installed"
for nome in usuario.txt produto.txt; do
  dpkg-query -W -f='${Conffiles}\n' pdvhost | grep -q "^ /etc/pdvhost/$nome " ||
    falha "/etc/pdvhost/$nome is not a configuration file of the package"
  [ "$(readlink -f "/usr/lib/pdvhost/$nome")" = "/etc/pdvhost/$nome" ] ||
    falha "/usr/lib/pdvhost/$nome does not lead to /etc/pdvhost/$nome"
done
grep -q 'DA INSTALACAO ANTIGA' /etc/pdvhost/produto.txt.anterior ||
  falha "the earlier install's produto.txt was not kept as /etc/pdvhost/produto.txt.anterior"
inicia

# The shop adds a product; the package of the next revision keeps it.
printf '00999 DA LOJA                 9,99 0\r\n' >> /etc/pdvhost/produto.txt
cp /etc/pdvhost/produto.txt /tmp/produto-editado.txt
apt-get install -y -q "./$segundo"
[ "$(versao)" = "$(dpkg-deb -f "$segundo" Version)" ] || falha "$segundo did not upgrade the package"
echo "== package: upgraded to $(versao)"
cmp /usr/lib/pdvhost/produto.txt /tmp/produto-editado.txt ||
  falha "after the upgrade the program's produto.txt is not the shop's edited one"
inicia

# Removing the package leaves the shop's lists; purging takes them away.
apt-get remove -y -q pdvhost
[ ! -e /usr/lib/pdvhost/produto.txt ] || falha "apt remove left /usr/lib/pdvhost/produto.txt"
cmp /etc/pdvhost/produto.txt /tmp/produto-editado.txt ||
  falha "apt remove did not leave the edited /etc/pdvhost/produto.txt"
[ -e /etc/pdvhost/usuario.txt ] || falha "apt remove took /etc/pdvhost/usuario.txt away"
echo "== package: removed, /etc/pdvhost kept with the shop's edit"
apt-get purge -y -q pdvhost
[ ! -e /etc/pdvhost ] || falha "apt purge left /etc/pdvhost"
CONFERE
  na_raiz "$raiz-pacote" 'bash confere-pacote.sh'
  echo "== fresh root: the package installs, runs, upgrades keeping the shop's data, and is removed leaving it"
fi
echo "== fresh root ($versao): passed"
