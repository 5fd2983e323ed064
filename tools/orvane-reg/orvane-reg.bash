# bash completion for orvane-reg: verbs, each verb's switches, value types, files, and the
# keys of the store (ORVANE_REGISTRY), one level at a time.

# The word as the shell will pass it: quotes and backslash escapes taken off.
_orvane_reg_dequote() {
  local word=$1
  case $word in
    \'*) printf '%s' "${word#\'}" ;;
    \"*) word=${word#\"}; printf '%s' "${word//\\\\/\\}" ;;
    *) printf '%s' "$word" | sed 's/\\\(.\)/\1/g' ;;
  esac
}

# Subkeys of the key above $1 whose names start as $1's last name does, spelt as $1 begins.
_orvane_reg_keys() {
  local typed=$1 tool=$2
  if [[ $typed != *\\* ]]; then
    local root
    for root in HKLM HKCR HKEY_LOCAL_MACHINE HKEY_CLASSES_ROOT; do
      [[ $root == "${typed^^}"* ]] && printf '%s\\\n' "$root"
    done
    return
  fi
  local parent=${typed%\\*} start=${typed##*\\} line name
  while IFS= read -r line; do
    [[ $line == HKEY_*\\* ]] || continue
    name=${line##*\\}
    [[ ${name,,} == "${start,,}"* ]] && printf '%s\n' "$parent\\$name\\"
  done < <("$tool" query "$parent" 2>/dev/null)
}

_orvane_reg() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
  local tool=${COMP_WORDS[0]} verb=${COMP_WORDS[1],,}
  COMPREPLY=()
  if ((COMP_CWORD == 1)); then
    mapfile -t COMPREPLY < <(compgen -W 'query add delete import export /? --help --version' -- "$cur")
    return
  fi
  case ${prev,,} in
    /t|-t)
      mapfile -t COMPREPLY < <(compgen -W 'REG_SZ REG_MULTI_SZ REG_EXPAND_SZ REG_DWORD REG_QWORD
        REG_BINARY REG_NONE REG_DWORD_LITTLE_ENDIAN REG_DWORD_BIG_ENDIAN' -- "$cur")
      return ;;
    /v|-v|/d|-d) return ;;
    /s|-s) [[ $verb == add ]] && return ;;  # add's /s takes a separator
  esac
  local switches
  case $verb in
    query) switches='/v /ve /s /?' ;;
    add) switches='/v /ve /t /s /d /f /?' ;;
    delete) switches='/v /ve /va /f /?' ;;
    import) switches='/codepage: /?' ;;
    export) switches='/y /utf8 /?' ;;
    *) return ;;
  esac
  if { [[ $verb == import ]] && ((COMP_CWORD == 2)); } ||
    { [[ $verb == export ]] && ((COMP_CWORD == 3)); }; then
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    compopt -o filenames
  elif [[ $cur =~ ^[/-][[:alnum:]?]*$ ]]; then
    mapfile -t COMPREPLY < <(compgen -W "${switches//\//${cur:0:1}}" -- "$cur")
    if [[ ${COMPREPLY[0]-} == *: ]]; then compopt -o nospace; fi
  elif ((COMP_CWORD == 2)); then
    mapfile -t COMPREPLY < <(_orvane_reg_keys "$(_orvane_reg_dequote "$cur")" "$tool")
    compopt -o filenames -o nospace
  fi
}
complete -F _orvane_reg orvane-reg
