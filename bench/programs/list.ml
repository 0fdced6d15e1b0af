let rec build n acc = if n = 0 then acc else build (n - 1) (n :: acc)
let rec sum l acc = match l with [] -> acc | h :: t -> sum t (acc + h)
let () =
  let total = ref 0 in
  for _ = 1 to 100 do total := !total + sum (build 100000 []) 0 done;
  print_int !total; print_newline ()
