# Sourced by fuzz/run.sh with its work folder as $1: adds the seeds of
# fat_directory_fuzzer, small FAT volumes written by hand and one made by
# mkfs.fat and mtools, and that one made again by mkfs.fat.
fat_seed_dir="$1/seeds"
mkdir -p "$fat_seed_dir"
python3 fuzz/fat_make_seeds.py "$fat_seed_dir"
if command -v mkfs.fat >/dev/null && command -v mcopy >/dev/null; then
  fat_img="$1/fat-mtools.img"
  rm -f "$fat_img"
  mkfs.fat -C -F 12 -S 512 -s 1 -r 32 -f 1 "$fat_img" 48 >/dev/null
  printf 'seed\n' >"$1/fat-seed.txt"
  export MTOOLS_SKIP_CHECK=1
  LANG=C.UTF-8 mmd -i "$fat_img" ::Docs
  LANG=C.UTF-8 mcopy -i "$fat_img" "$1/fat-seed.txt" "::Docs/Annual report.txt"
  LANG=C.UTF-8 mcopy -i "$fat_img" "$1/fat-seed.txt" ::Docs/notes.txt
  LANG=C.UTF-8 mcopy -i "$fat_img" "$1/fat-seed.txt" "::Keep me.txt"
  LANG=C.UTF-8 mdel -i "$fat_img" "::Docs/Annual report.txt" ::Docs/notes.txt
  cp "$fat_img" "$fat_seed_dir/fat12-mtools"
  # The same volume made again: FAT and root empty, the folder cluster left
  # for the deep pass to find.
  mkfs.fat -F 12 -S 512 -s 1 -r 32 -f 1 "$fat_img" >/dev/null
  cp "$fat_img" "$fat_seed_dir/fat12-mtools-reformat"
fi
