# bash completion for orvane-log: options, level names, and the applications and modules
# that have settings in the store (ORVANE_REGISTRY).

# The names of the keys below Orvane's key $1 (a relative path), read with orvane-reg.
_orvane_log_settings_keys() {
  local key="HKLM\\Software\\Vantrel\\Logging\\Orvane\\Applications Settings${1:-}" line
  command -v orvane-reg >/dev/null || return
  while IFS= read -r line; do
    [[ $line == HKEY_*\\* ]] && printf '%s\n' "${line##*\\}"
  done < <(orvane-reg query "$key" 2>/dev/null)
}

_orvane_log() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} i application=
  COMPREPLY=()
  for ((i = 1; i < COMP_CWORD; ++i)); do
    case ${COMP_WORDS[i]} in
      -a|--application) application=${COMP_WORDS[i+1]} ;;
      --application=*) application=${COMP_WORDS[i]#*=} ;;
    esac
  done
  local IFS=$'\n'
  case $prev in
    -l|--level)
      COMPREPLY=($(compgen -W $'Emergency\nAlert\nCritical\nError\nWarning\nNotice\nInfo\nDebug_1\nDebug_2\nDebug_3' -- "$cur"))
      return ;;
    -a|--application)
      COMPREPLY=($(compgen -W "$(_orvane_log_settings_keys)" -- "$cur"))
      compopt -o filenames
      return ;;
    -m|--module)
      [[ -n $application ]] && COMPREPLY=($(compgen -W "$(_orvane_log_settings_keys "\\$application")" -- "$cur"))
      compopt -o filenames
      return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W $'-a\n-m\n-l\n--application\n--module\n--level\n--reload\n--help\n--version\n-' -- "$cur"))
  fi
}
complete -F _orvane_log orvane-log
