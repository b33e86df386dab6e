# Bash completion for qfx: the global options before the command word, the
# command words, the slash options and flag tokens of each command, and the
# area names of the board in the current directory or of -C/--board.
# Installed as share/bash-completion/completions/qfx.

_qfx_areas() {
  # The program as typed, so a build tree's qfx completes its own way.
  local program=${COMP_WORDS[0]}
  [[ $program == "~/"* ]] && program=$HOME/${program#"~/"}
  if [[ $program != */* ]] || [[ ! -x $program ]]; then
    program=$(type -P "$program" 2>/dev/null) || program=$(type -P qfx 2>/dev/null) || return
  fi
  local board_args=()
  [[ -n $1 ]] && board_args=(-C "$1")
  "$program" --console=utf8 --no-warnings "${board_args[@]}" areas --names 2>/dev/null
}

# Whether the word being completed comes after the command's first operand,
# its area: describe, move, remove and rename take record names there. Reads the
# words of _qfx.
_qfx_past_area() {
  local k operands=0
  for ((k = command_at + 1; k < cword; k++)); do
    [[ ${words[k]} != -* ]] && ((operands++))
  done
  ((operands > 0)) && [[ $cur != -* ]]
}

_qfx() {
  # Bash splits "--board=DIR" at "=" (COMP_WORDBREAKS): join those words
  # again, and answer for the part after "=" only.
  local words=() cword=0 k glue=0
  for ((k = 0; k < ${#COMP_WORDS[@]}; k++)); do
    local piece=${COMP_WORDS[k]}
    if ((glue)); then
      words[-1]+=$piece
      glue=0
    elif [[ $piece == = && ${#words[@]} -gt 1 && ${words[-1]} == --[a-z]* ]]; then
      words[-1]+=$piece
      glue=1
    else
      words+=("$piece")
    fi
    ((k == COMP_CWORD)) && cword=$((${#words[@]} - 1))
  done
  local cur=${words[cword]}
  local prev=
  ((cword > 0)) && prev=${words[cword - 1]}
  local split=0
  [[ $cur == *=* && $cur != "${COMP_WORDS[COMP_CWORD]}" ]] && split=1
  local globals="-C -n -h --board= --dry-run --quiet --console=utf8 --console=dos --no-warnings --all-formats --skip-dupes --check-command= --check-timeout= --test-archives --quarantine= --help --version --"
  # "help" last: its own completion leaves it out.
  local commands="add list refresh flag scan toss areas export check pack find init describe move remove rename purge sort help"

  # Where the command word is, and the board named before it.
  local i=1 command= command_at=0 board=
  while ((i < cword)); do
    local word=${words[i]}
    case $word in
      --) command_at=$((i + 1)); break ;;
      -C | --board)
        ((i++))
        board=${words[i]}
        ;;
      -C*) board=${word#-C} ;;
      --board=*) board=${word#--board=} ;;
      -?*) ;;
      *) command_at=$i; break ;;
    esac
    ((i++))
  done
  ((command_at > 0 && command_at < cword)) && command=${words[command_at]}
  [[ $board == "~/"* ]] && board=$HOME/${board#"~/"}

  COMPREPLY=()
  if [[ -z $command ]]; then
    if [[ $prev == -C || $prev == --board ]]; then
      COMPREPLY=($(compgen -d -- "$cur"))
      compopt -o filenames 2>/dev/null
    elif [[ $cur == --board=* ]]; then
      COMPREPLY=($(compgen -d -P --board= -- "${cur#--board=}"))
      compopt -o filenames 2>/dev/null
    elif [[ $cur == --quarantine=* ]]; then
      COMPREPLY=($(compgen -d -P --quarantine= -- "${cur#--quarantine=}"))
      compopt -o filenames 2>/dev/null
    elif [[ $cur == --console=* ]]; then
      COMPREPLY=($(compgen -W "utf8 dos" -P --console= -- "${cur#--console=}"))
    elif [[ $cur == -* ]] && ((command_at == 0)); then
      COMPREPLY=($(compgen -W "$globals" -- "$cur"))
      [[ ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
    else
      COMPREPLY=($(compgen -W "$commands" -- "$cur"))
    fi
    ((split)) && COMPREPLY=("${COMPREPLY[@]#*=}")
    return 0
  fi

  # Every command takes --help, anywhere on the line.
  local slashes= tokens=--help
  case $command in
    add) slashes="/# /a /d /F /n /p /q /U" ;;
    list) slashes="/f /u" ;;
    refresh) slashes="/# /a /d /F /H /n /p /q /v" ;;
    flag)
      slashes="/q"
      tokens+=" +F +V +H +R +O +P -F -V -H -R -O -P"
      ;;
    scan)
      slashes="/# /a /d /F /n /p /q /U"
      tokens+=" --skip-dupes"
      ;;
    toss)
      tokens+=" --inbound= --config= --"
      if [[ $cur == --inbound=* ]]; then
        COMPREPLY=($(compgen -d -P --inbound= -- "${cur#--inbound=}"))
        compopt -o filenames 2>/dev/null
      elif [[ $cur == --config=* ]]; then
        COMPREPLY=($(compgen -f -P --config= -- "${cur#--config=}"))
        compopt -o filenames 2>/dev/null
      fi
      if ((${#COMPREPLY[@]})); then
        ((split)) && COMPREPLY=("${COMPREPLY[@]#*=}")
        return 0
      fi
      ;;
    areas) tokens+=" --names" ;;
    export)
      tokens+=" --format=json --format=html --format=text --output= --since= --title="
      tokens+=" --new-days= --link-prefix= --page-size= --stylesheet= --encoding=cp437"
      tokens+=" --encoding=utf8 --"
      ;;
    check) tokens+=" --dupes --hash" ;;
    pack)
      # Pack works on every directory file: it takes no area.
      [[ $cur == -* ]] && COMPREPLY=($(compgen -W "--drop-broken --help" -- "$cur"))
      return 0
      ;;
    help)
      # One command word, whose help is shown.
      ((cword == command_at + 1)) && COMPREPLY=($(compgen -W "${commands% help}" -- "$cur"))
      return 0
      ;;
    find)
      tokens+=" --format=text --format=json --area= --"
      if [[ $cur == --area=* ]]; then
        local IFS=$'\n' typed=${cur#--area=}
        COMPREPLY=($(compgen -W "$(_qfx_areas "$board")" -P --area= -- "${typed^^}"))
        ((split)) && COMPREPLY=("${COMPREPLY[@]#*=}")
        return 0
      fi
      # The rest are patterns, not areas.
      [[ $cur != -* ]] && return 0
      ;;
    init) ;;
    describe)
      tokens+=" --short= --long= --edit"
      if [[ $cur == --long=* ]]; then
        COMPREPLY=($(compgen -f -P --long= -- "${cur#--long=}"))
        compopt -o filenames 2>/dev/null
        ((split)) && COMPREPLY=("${COMPREPLY[@]#*=}")
        return 0
      fi
      _qfx_past_area && return 0
      ;;
    move)
      tokens+=" --to= --replace --"
      if [[ $cur == --to=* ]]; then
        local IFS=$'\n' typed=${cur#--to=}
        COMPREPLY=($(compgen -W "$(_qfx_areas "$board")" -P --to= -- "${typed^^}"))
        ((split)) && COMPREPLY=("${COMPREPLY[@]#*=}")
        return 0
      fi
      _qfx_past_area && return 0
      ;;
    rename)
      tokens+=" --"
      _qfx_past_area && return 0
      ;;
    remove)
      tokens+=" --delete-file --"
      _qfx_past_area && return 0
      ;;
    purge) tokens+=" --offline --older-than= --unvalidated --delete-files --" ;;
    sort) tokens+=" --by=name --by=date --by=added --by=size --reverse --" ;;
    *) return 0 ;;
  esac
  if [[ $cur == /* ]]; then
    COMPREPLY=($(compgen -W "$slashes" -- "$cur"))
  elif [[ $cur == [-+]* ]]; then
    COMPREPLY=($(compgen -W "$tokens" -- "$cur"))
    [[ ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
  else
    # Area names are upper-cased by qfx, so any case completes.
    local IFS=$'\n'
    COMPREPLY=($(compgen -W "$(_qfx_areas "$board")" -- "${cur^^}"))
  fi
  ((split)) && COMPREPLY=("${COMPREPLY[@]#*=}")
  return 0
}

complete -F _qfx qfx
