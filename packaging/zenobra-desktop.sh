#!/bin/sh
# The desktop entry's command: the window, started in the folder zenobra
# under the user's documents folder (xdg-user-dir DOCUMENTS, the home folder
# where none is set), made if missing. The application files go there, and
# the window's title names it.
set -e
documents=$(xdg-user-dir DOCUMENTS 2>/dev/null) || documents=$HOME
folder=${documents:-$HOME}/zenobra
mkdir -p "$folder"
cd "$folder"
exec zenobra --window "$@"
