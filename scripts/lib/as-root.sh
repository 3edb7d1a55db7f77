# Runs a command as root: as it is when the script already runs as root, else through sudo.
# Source this file; it defines one function and changes nothing by itself.
#
#   as_root COMMAND...
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "as_root: '$1' needs root, and sudo is not installed: run this script as root" >&2
    return 1
  fi
}
