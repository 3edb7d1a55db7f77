# Writes the licences of the libraries linked into the portable binary, for the packages that
# carry it. Source this file; it defines one function and changes nothing by itself.
#
#   third_party_notices LICENCE_DIR DOC_DIR > THIRD-PARTY-NOTICES
# LICENCE_DIR holds the copyright files of the libraries built from source for the binary,
# DOC_DIR is the build root's /usr/share/doc (the other libraries linked into it).
third_party_notices() {
  local licences="$1" docs="$2" notice
  echo "zentu-capture links these libraries into its binary; their licences follow."
  for notice in "$licences"/*.copyright \
    "$docs/libstdc++6/copyright" "$docs/libgcc-s1/copyright"; do
    [ -f "$notice" ] || { echo "third_party_notices: missing licence file $notice" >&2; return 1; }
    printf '\n==== %s ====\n\n' "$(basename "$(dirname "$notice")")/$(basename "$notice")"
    cat "$notice"
  done
}
