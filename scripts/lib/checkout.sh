# checkout_commit COMMIT FOLDER: a clone of this repository in FOLDER with
# COMMIT checked out (detached): only what is committed, nothing of the
# working tree. It shares the repository's objects, so it copies nothing.
checkout_commit() {
  local commit=$1 folder=$2
  git clone --quiet --shared --no-checkout \
    "$(git rev-parse --path-format=absolute --git-common-dir)" "$folder"
  git -C "$folder" checkout --quiet --detach "$commit"
}
