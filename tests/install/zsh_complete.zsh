#!/usr/bin/zsh -f
# Prints what zsh's completion system offers for a command line, one match a line: an
# interactive zsh in a pseudo-terminal with compinit, where Tab is pressed after the line.
# Usage: zsh_complete.zsh COMPLETION_DIR LINE
zmodload zsh/zpty || exit 2
directory=$1 line=$2

zpty shell zsh -f -i
zpty -w shell "PROMPT= RPROMPT= fpath=(${(q)directory} \$fpath)"
zpty -w shell 'autoload -Uz compinit && compinit -u -D'
zpty -w shell "zstyle ':completion:*' list-prompt '' ; zstyle ':completion:*' menu no"
# Every match is printed as it is offered; the end of completion prints a marker.
zpty -w shell 'compadd () {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then
    builtin compadd "$@"
    return
  fi
  local -a hits
  builtin compadd -A hits "$@"
  (( $#hits )) && print -rl -- "" ${(@)hits/#/<match>}
  builtin compadd "$@"
}'
zpty -w shell 'end_marker () { print -rl -- "" "<end>" }; comppostfuncs=(end_marker)'
zpty -w shell 'print -r -- "<ready>"'
while zpty -r shell output; do
  [[ $output == '<ready>'* ]] && break
done

zpty -n -w shell "$line"$'\t'
while zpty -r shell output; do
  output=${${output//$'\r'/}%$'\n'}
  [[ $output == '<end>'* ]] && break
  [[ $output == '<match>'* ]] && print -r -- ${output#<match>}
done
zpty -d shell
