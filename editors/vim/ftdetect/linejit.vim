" linejit programs: files ending in .src, and scripts whose first line runs linejit.
autocmd BufRead,BufNewFile *.src setfiletype linejit
autocmd BufRead,BufNewFile * if getline(1) =~# '^#!.*\<linejit\>' | setfiletype linejit | endif
