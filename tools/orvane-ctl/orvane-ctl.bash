# bash completion for orvane-ctl: verbs, their options, level names, and the applications
# and modules that have settings in the store (ORVANE_REGISTRY).

# The names of the keys below Applications Settings$1 (a relative path), read with orvane-reg.
_orvane_ctl_settings_keys() {
  local key="HKLM\\Software\\Vantrel\\Logging\\Orvane\\Applications Settings${1:-}" line
  command -v orvane-reg >/dev/null || return
  while IFS= read -r line; do
    [[ $line == HKEY_*\\* ]] && printf '%s\n' "${line##*\\}"
  done < <(orvane-reg query "$key" 2>/dev/null)
}

_orvane_ctl() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} verb=${COMP_WORDS[1]}
  local levels=$'Emergency\nAlert\nCritical\nError\nWarning\nNotice\nInfo\nDebug_1\nDebug_2\nDebug_3'
  local i words=() IFS=$'\n'
  COMPREPLY=()
  if ((COMP_CWORD == 1)); then
    COMPREPLY=($(compgen -W $'explain\ncheck\nstatus\nraise\nclear\napply\n--help\n--version' -- "$cur"))
    return
  fi
  case $prev in
    --level) COMPREPLY=($(compgen -W "$levels" -- "$cur")); return ;;
    --user) COMPREPLY=($(compgen -u -- "$cur")); return ;;
    --app) COMPREPLY=($(compgen -W "$(_orvane_ctl_settings_keys)" -- "$cur")); return ;;
    --pid) COMPREPLY=($(compgen -W "$(pgrep -d $'\n' . 2>/dev/null)" -- "$cur")); return ;;
    --for) COMPREPLY=($(compgen -W $'90s\n10m\n1h\n2h' -- "$cur")); return ;;
  esac
  if [[ $cur == -* ]]; then
    case $verb in
      explain) COMPREPLY=($(compgen -W $'--level\n--user\n--help' -- "$cur")) ;;
      status) COMPREPLY=($(compgen -W $'--pid\n--app\n--help' -- "$cur")) ;;
      raise) COMPREPLY=($(compgen -W $'--for\n--help' -- "$cur")) ;;
      apply) COMPREPLY=($(compgen -W $'--dry-run\n--help' -- "$cur")) ;;
      *) COMPREPLY=($(compgen -W $'--help' -- "$cur")) ;;
    esac
    return
  fi
  for ((i = 2; i < COMP_CWORD; ++i)); do
    case ${COMP_WORDS[i]} in
      --level|--user|--app|--pid|--for) ((++i)) ;;
      -*) ;;
      *) words+=("${COMP_WORDS[i]}") ;;
    esac
  done
  case $verb in
    check|apply) ((${#words[@]} == 0)) && compopt -o filenames && COMPREPLY=($(compgen -f -- "$cur")) ;;
    explain)
      if ((${#words[@]} == 0)); then
        COMPREPLY=($(compgen -W "$(_orvane_ctl_settings_keys)" -- "$cur"))
      elif ((${#words[@]} == 1)); then
        COMPREPLY=($(compgen -W "$(_orvane_ctl_settings_keys "\\${words[0]}")" -- "$cur"))
      fi ;;
    raise|clear)
      if ((${#words[@]} == 0)); then
        if [[ $cur == */* ]]; then
          COMPREPLY=($(compgen -P "${cur%%/*}/" -W "$(_orvane_ctl_settings_keys "\\${cur%%/*}")" -- "${cur#*/}"))
        else
          COMPREPLY=($(compgen -W "$(_orvane_ctl_settings_keys)" -- "$cur"))
        fi
      elif [[ $verb == raise ]] && ((${#words[@]} == 1)); then
        COMPREPLY=($(compgen -W "$levels" -- "$cur"))
      fi ;;
  esac
}
complete -F _orvane_ctl orvane-ctl
