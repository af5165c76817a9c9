# Sourced: prints, sorted, every file the install puts under <prefix> (without the
# prefix), for the application id $1: what a user runs or reads, nothing else.
installed_files() {
  {
    echo bin/muralis
    echo "share/applications/$1.desktop"
    echo "share/metainfo/$1.metainfo.xml"
    echo "share/icons/hicolor/scalable/apps/$1.svg"
    for size in 16 24 32 48 64 128 256 512; do
      echo "share/icons/hicolor/${size}x${size}/apps/$1.png"
    done
    echo share/doc/muralis/copyright
    echo share/doc/muralis/changelog.gz
    echo share/gnome-shell/extensions/muralis-window-list@muralis.github.io/extension.js
    echo share/gnome-shell/extensions/muralis-window-list@muralis.github.io/metadata.json
  } | LC_ALL=C sort
}
