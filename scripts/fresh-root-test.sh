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
#   bash scripts/fresh-root-test.sh [RELEASE [ROOT_DIR]]
#       RELEASE: 12, 13, or a codename (default 12)
#       ROOT_DIR: default build/fresh-root-CODENAME
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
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

if [ "$(id -u)" -ne 0 ]; then
  exec sudo -- bash "$repo/scripts/fresh-root-test.sh" "$versao" "$raiz"
fi

# Re-run inside a private mount namespace: no mount made below can outlive
# the run or show on the host.
if [ -z "${PDV_FRESH_ROOT_NS:-}" ]; then
  PDV_FRESH_ROOT_NS=1 exec unshare --mount --propagation private -- \
    bash "$repo/scripts/fresh-root-test.sh" "$versao" "$raiz"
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

desmonta() {
  # Deepest first; -l so that a busy mount cannot keep the run from ending.
  if [ -d "$raiz" ]; then
    # grep finds nothing when nothing is mounted there, which is no failure.
    findmnt -rn -o TARGET | { grep -F "$raiz/" || true; } | sort -r | while read -r m; do
      umount -l "$m" 2>/dev/null || true
    done
  fi
}
trap desmonta EXIT

# A root from an earlier run that was cut short may still be there: nothing is
# mounted in it (the namespace ended), so it can go; --one-file-system keeps
# rm on this file system whatever happens.
desmonta
rm -rf --one-file-system "$raiz"
mkdir -p "$raiz"

command -v debootstrap >/dev/null || {
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap
}

echo "== fresh root: debootstrap $versao (minbase)"
debootstrap --variant=minbase "$versao" "$raiz" "$arquivo" > "$raiz.debootstrap.log" 2>&1 || {
  tail -40 "$raiz.debootstrap.log"
  exit 1
}

# The same apt sources as this machine (security updates included), with its
# own release's codename (bookworm, bookworm-updates, bookworm-security)
# turned into the root's, and a name server to reach them.
proprio=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
troca() {
  if [ -n "$proprio" ] && [ "$proprio" != "$versao" ]; then
    sed -E "/^(Suites:|deb)/ s/\\<$proprio(-[a-z]+)?\\>/$versao\\1/g" "$1"
  else
    cat "$1"
  fi
}
rm -f "$raiz/etc/apt/sources.list" "$raiz"/etc/apt/sources.list.d/*
for f in /etc/apt/sources.list.d/*.sources; do
  [ -e "$f" ] && troca "$f" > "$raiz/etc/apt/sources.list.d/$(basename "$f")"
done
[ -e /etc/apt/sources.list ] && troca /etc/apt/sources.list > "$raiz/etc/apt/sources.list"
cp -L /etc/resolv.conf "$raiz/etc/resolv.conf"

mount -t proc proc "$raiz/proc"
mount -t sysfs sysfs "$raiz/sys"
mount --rbind /dev "$raiz/dev"
mount -t tmpfs tmpfs "$raiz/tmp"

echo "== fresh root: clone of HEAD"
git clone -q --no-local "$repo" "$raiz/root/pdvhost"

echo "== fresh root: the README's test command"
env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  TERM=dumb LANG=C.UTF-8 \
  chroot "$raiz" bash -c 'cd /root/pdvhost && bash scripts/test.sh'
echo "== fresh root ($versao): passed"
