let add3 a b c = a + b + c
let rec loop n acc =
  if n = 0 then acc else
  let c = n land 1 in
  let f = fun a b -> add3 a b c in
  loop (n - 1) (f acc 1)
let () = print_int (loop 3000000 0); print_newline ()
