# fish completion for rkxor
complete -c rkxor -f
complete -c rkxor -l help -d 'Print the options, then run'
complete -c rkxor -l if -r -F -d 'Read the message from a file'
complete -c rkxor -l ix -d 'The message is hex text'
complete -c rkxor -l of -r -F -d 'Write the result to a file'
complete -c rkxor -l ox -d 'Write the output file as hex text'
complete -c rkxor -l k -x -d 'The key'
complete -c rkxor -l kf -r -F -d 'Read the key from a file'
complete -c rkxor -l kx -d 'The key is hex text'
complete -c rkxor -l version -d 'Print the version and exit'
complete -c rkxor -l crack -d 'Recover the key from the message'
complete -c rkxor -l crib -x -d 'Known plaintext in the message, for --crack'
