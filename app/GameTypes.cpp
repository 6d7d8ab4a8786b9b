// Registration of every game component class lives here (filled as the game grows).
