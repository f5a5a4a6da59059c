# The default file-type list is Shift JIS text: the Japanese code page makes
# the dialog read it as such.
set_tests_properties(wine.${name} PROPERTIES ENVIRONMENT "LC_ALL=ja_JP.UTF-8")
